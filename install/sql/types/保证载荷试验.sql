-- Group templates of the type "保证载荷试验" (test code 53). GB/T 3098.1-2010: an M12
-- bolt of class 8.8 has the stress area 84.3 mm² and, below 16 mm, the proof load
-- stress 580 MPa: the proof load of its table, 48 900 N (its minimum breaking load is
-- 67 400 N), held 15 s.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('M12-8.8',
     '螺纹规格{|}性能等级{|}公称应力截面积(mm^2){|}控制类型{|}试验速率{|}保证载荷(N){|}持荷时间(s)',
     'M12{|}8.8{|}84.3{|}力值控制(kN/s){|}5{|}48900{|}15', 2, '', 0, 0, 0, '');
