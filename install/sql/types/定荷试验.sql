-- Group templates of the type "定荷试验" (test code 152).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('100kN定荷',
     '定荷控制方式{|}定荷总载荷(kN){|}定荷加载速率{|}定荷加载时间(s){|}定荷稳压时间(s){|}试件1力值(kN){|}试件2力值(kN)',
     '力值定荷(kN/s){|}100{|}5{|}20{|}30{|}{|}', 2, '', 0, 0, 0, '');
