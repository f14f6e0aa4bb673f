-- Group templates of the type "混凝土抗压强度统计" (test code 200): the size and the
-- correction factor give the loaded area, the rate runs all three control steps in
-- displacement control; the statistics of the group's strengths follow the last cube.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('150标准试件',
     '强度等级{|}试件规格(mm){|}修正系数{|}加载速率(mm/min){|}试件1力值(kN){|}试件1强度(MPa){|}试件2力值(kN){|}试件2强度(MPa){|}试件3力值(kN){|}试件3强度(MPa){|}平均值(MPa){|}标准差(MPa){|}变异系数(%)',
     'C30{|}150*150*150{|}1{|}0.5{|}{|}{|}{|}{|}{|}{|}{|}{|}', 3, '', 0, 0, 0, '');
