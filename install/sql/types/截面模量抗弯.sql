-- Group templates of the type "截面模量抗弯" (test code 93): a centre load on the span
-- "跨距" (mm) over a section modulus "截面模量(cm^3)"; strength = F·L / (4·W).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('150梁试件',
     '试件规格(mm){|}跨距{|}截面模量(cm^3){|}修正系数{|}应力速度(MPa/s){|}载荷速度(kN/s){|}是否连续试验{|}延时时间(s)',
     '150*150*550{|}450{|}562.5{|}1{|}0.05{|}0.25{|}单独试验{|}30', 3, '', 0, 0, 0, '');
