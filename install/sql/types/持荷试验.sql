-- Group templates of the type "持荷试验" (test code 157).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('持荷20秒',
     '试件规格(mm){|}修正系数{|}加载速率(mm/min){|}持荷时间(s){|}试件1力值(kN){|}试件2力值(kN)',
     '100*100*100{|}1{|}1{|}20{|}{|}', 2, '', 0, 0, 0, '');
