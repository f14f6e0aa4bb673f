-- Group templates of the type "金属压缩试验(铸铁)" (test code 151).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('HT200-Φ10',
     '牌号',
     'HT200', 3, '', 0, 0, 0, '');
