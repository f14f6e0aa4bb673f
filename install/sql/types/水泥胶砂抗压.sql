-- Group templates of the type "水泥胶砂抗压" (test code 62): six prism halves per group.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('P.O 42.5',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     '42.5{|}28{|}40*40{|}1{|}2.4{|}单独试验{|}30', 6, '', 0, 0, 0, '');
