-- Shapes and group templates of the type "金属压缩试验(低碳钢)" (test code 150):
-- cylinders by their diameter, square and rectangular prisms by width and thickness.

INSERT INTO shapeInfo (shapeName, calcName1, calcName2, calcName3, beforeSign1, beforeSign2, beforeSign3) VALUES
    ('圆形', '直径', '', '', 'mm', '', ''),
    ('矩形', '宽度', '厚度', '', 'mm', 'mm', '');

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('Q235-Φ10',
     '牌号',
     'Q235', 3, '圆形', 10, 0, 0, '');
