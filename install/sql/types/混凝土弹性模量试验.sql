-- Group templates of the type "混凝土弹性模量试验" (test code 120).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('C30棱柱体',
     '强度等级{|}试件规格(mm){|}低定载荷(kN){|}高定载荷(kN){|}载荷速度(kN/s){|}对中定荷时间(s){|}预压定荷时间(s)',
     'C30{|}100*100*300{|}5{|}60{|}6{|}60{|}60', 3, '', 0, 0, 0, '');
