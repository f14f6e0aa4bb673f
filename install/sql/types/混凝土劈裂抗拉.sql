-- Group templates of the type "混凝土劈裂抗拉" (test code 64): the size text gives the
-- split plane (a·b of a cube, d·l of a cylinder) and the correction factor.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('C30标准试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}150*150*150{|}1{|}0.05{|}1.77{|}单独试验{|}30', 3, '', 0, 0, 0, ''),
    ('C30圆柱体试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}Φ150*300{|}1{|}0.05{|}3.53{|}单独试验{|}30', 3, '', 0, 0, 0, '');
