-- Group templates of the type "建筑砂浆抗压" (test code 63): three 70.7 mm cubes, as
-- JGJ/T 70-2009 tests them, strength multiplied by the factor 1.35.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('M10',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'M10{|}28{|}70.7*70.7*70.7{|}1.35{|}0.5{|}单独试验{|}30', 3, '', 0, 0, 0, '');
