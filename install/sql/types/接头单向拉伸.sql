-- Group templates of the type "接头单向拉伸" (test code 22).

INSERT INTO shapeInfo (shapeName, calcName1, calcName2, calcName3, beforeSign1, beforeSign2, beforeSign3) VALUES
    ('圆形', '直径', '', '', 'mm', '', ''),
    ('矩形', '宽度', '厚度', '', 'mm', 'mm', ''),
    ('不规则', '原始横截面积', '', '', 'mm²', '', '');

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('HRB400E接头',
     '牌号{|}载荷速度(kN/s)',
     'HRB400E{|}1.88', 3, '圆形', 20, 0, 0, '');
