-- Shapes and group templates of the type "钢筋原材试验" (test code 1).

INSERT INTO shapeInfo (shapeName, calcName1, calcName2, calcName3, beforeSign1, beforeSign2, beforeSign3) VALUES
    ('圆形', '直径', '', '', 'mm', '', ''),
    ('矩形', '宽度', '厚度', '', 'mm', 'mm', ''),
    ('不规则', '原始横截面积', '', '', 'mm²', '', '');

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('HRB400E', '牌号{|}载荷速度(kN/s)', 'HRB400E{|}1.88', 2, '圆形', 20, 0, 0, ''),
    ('HPB300', '牌号{|}载荷速度(kN/s)', 'HPB300{|}0.68', 2, '圆形', 12, 0, 0, '');
