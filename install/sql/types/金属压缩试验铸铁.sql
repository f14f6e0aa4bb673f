-- Shapes and group templates of the type "金属压缩试验(铸铁)" (test code 151):
-- cylinders by their diameter, square and rectangular prisms by width and thickness.

INSERT INTO shapeInfo (shapeName, calcName1, calcName2, calcName3, beforeSign1, beforeSign2, beforeSign3) VALUES
    ('圆形', '直径', '', '', 'mm', '', ''),
    ('矩形', '宽度', '厚度', '', 'mm', 'mm', '');

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('HT200-Φ10',
     '牌号',
     'HT200', 3, '圆形', 10, 0, 0, '');
