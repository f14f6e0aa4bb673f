-- Group templates of the type "砌墙砖抗压" (test code 67): the size text "a*b" is the
-- loaded face of the specimen in mm.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('MU10',
     '强度等级{|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'MU10{|}115*110{|}1{|}0.3{|}3.80{|}单独试验{|}30', 10, '', 0, 0, 0, ''),
    ('MU15',
     '强度等级{|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'MU15{|}115*110{|}1{|}0.3{|}3.80{|}单独试验{|}30', 10, '', 0, 0, 0, '');
