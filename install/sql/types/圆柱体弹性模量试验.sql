-- Group templates of the type "圆柱体弹性模量试验" (test code 158).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('Φ150圆柱体',
     '试件规格(mm){|}起始载荷(kN){|}初载荷(kN){|}终载荷(kN){|}载荷速度(kN/s){|}定荷时间(s)',
     'Φ150*300{|}2{|}10{|}60{|}5{|}30', 3, '', 0, 0, 0, '');
