-- Group templates of the type "普通混凝土抗折" (test code 81): beams under third-point
-- loading, span 450 mm for 150 mm beams.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('C30标准试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}150*150*600{|}1{|}0.05{|}0.38{|}单独试验{|}30', 3, '', 0, 0, 0, '');
