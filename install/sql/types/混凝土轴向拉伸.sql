-- Group templates of the type "混凝土轴向拉伸" (test code 51): the section and gauge
-- length are typed before the test; the group keeps the means of its specimens.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('100×100试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}载荷速度(kN/s){|}平均抗拉强度(MPa){|}平均极限拉伸值(10⁻⁶){|}平均弹性模量(MPa)',
     'C30{|}28{|}100*100*550{|}0.5{|}{|}{|}', 3, '', 0, 0, 0, '');
