-- Group templates of the type "混凝土圆柱体抗压" (test code 141): cylinders, the size
-- text "Φd*h" giving the loaded circle.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('C30圆柱体试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}Φ150*300{|}1{|}0.5{|}8.84{|}单独试验{|}30', 3, '', 0, 0, 0, ''),
    ('C30小圆柱体试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}Φ100*200{|}0.95{|}0.5{|}3.93{|}单独试验{|}30', 3, '', 0, 0, 0, '');
