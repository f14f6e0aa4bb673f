-- Group templates of the type "铸铁检查井盖试验" (test code 130). GB/T 23858-2009: a
-- cover of class D400 is tested with 400 kN.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('D400',
     '试件规格(mm){|}试验荷载(kN){|}载荷速度(kN/s){|}试件1残留变形(mm)',
     '700{|}400{|}5{|}', 1, '', 0, 0, 0, '');
