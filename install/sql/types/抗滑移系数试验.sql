-- Group templates of the type "抗滑移系数试验" (test code 54). GB 50205-2020: a tenth
-- of the design load is held for 1 min before the load goes on to the slip.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('M20-10.9',
     '控制类型{|}试验速率{|}设计载荷值(kN){|}持荷时间(s){|}试件1滑移载荷(kN){|}试件2滑移载荷(kN)',
     '力值控制(kN/s){|}5{|}1000{|}60{|}{|}', 2, '', 0, 0, 0, '');
