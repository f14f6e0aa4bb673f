-- Group templates of the type "金属压缩试验(低碳钢)" (test code 150).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('Q235-Φ10',
     '牌号',
     'Q235', 3, '', 0, 0, 0, '');
