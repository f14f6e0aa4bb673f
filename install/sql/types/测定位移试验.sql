-- Group templates of the type "测定位移试验" (test code 156).

INSERT INTO moduleInfo (moduleName, mParam, mValue, sCount, shape, v1, v2, v3, reserve) VALUES
    ('两级测定',
     '加载速率(kN/s){|}测定载荷1(kN){|}测定载荷2(kN){|}试件1位移值1(mm){|}试件1位移值2(mm){|}试件2位移值1(mm){|}试件2位移值2(mm)',
     '2{|}50{|}100{|}{|}{|}{|}', 2, '', 0, 0, 0, '');
