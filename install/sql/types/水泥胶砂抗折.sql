-- Group templates of the type "水泥胶砂抗折" (test code 82): 40 mm prisms on a 100 mm
-- span; the size text is side and span.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('P.O 42.5',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}载荷速度(N/s){|}是否连续试验{|}延时时间(s)',
     '42.5{|}28{|}40*100{|}1{|}50{|}单独试验{|}30', 3, '', 0, 0, 0, '');
