-- Group templates of the type "普通混凝土抗压" (test code 61). Compression types take
-- no specimen shape: the size text "试件规格(mm)" gives the loaded area.

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('C30标准试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}150*150*150{|}1{|}0.5{|}11.25{|}单独试验{|}30', 3, '', 0, 0, 0, ''),
    ('C30非标准试件',
     '强度等级{|}试件龄期(天){|}试件规格(mm){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     'C30{|}28{|}100*100*100{|}0.95{|}0.5{|}5.26{|}单独试验{|}30', 3, '', 0, 0, 0, '');
