-- DataBase/expInfo.mdb: the test-type catalogue, the last use of each type and the
-- master list of parameter definitions. Each type's ExpParam.mdb receives the master
-- rows that apply to its test code (column reserve1): the rows whose TestRoom lists
-- the code, or whose TestRoom is "0" (codes 0-60), "60" (61-80, 200-299) or
-- "80" (81-120, 300-399).

CREATE TABLE ExpTypeList (
    ExpID       TEXT COLLATE NOCASE NOT NULL,  -- GUID
    ExpName     TEXT COLLATE NOCASE,
    TypeName    TEXT COLLATE NOCASE,           -- "拉伸试验", "抗压试验" or "抗折试验"
    expdesc     TEXT COLLATE NOCASE,
    IsActive    INTEGER DEFAULT 1,
    expstand    TEXT COLLATE NOCASE,
    DirName     TEXT COLLATE NOCASE,           -- folder under Experiments/
    moduleName  TEXT COLLATE NOCASE,           -- default group template
    reserve1    TEXT COLLATE NOCASE,           -- the test code
    deletesign  INTEGER DEFAULT 0,             -- above 0: in the recycle box
    showOrder   INTEGER,
    reserve2    TEXT COLLATE NOCASE,
    reserve3    TEXT COLLATE NOCASE
);

CREATE TABLE ExpsList (
    ExpID    TEXT COLLATE NOCASE NOT NULL,
    ExpDate  TEXT                              -- 'yyyy-MM-dd HH:mm:ss'
);

CREATE TABLE ExpStdParam (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    TestRoom        TEXT COLLATE NOCASE,       -- test codes joined by ","
    ParamType       TEXT COLLATE NOCASE,
    ParamName       TEXT COLLATE NOCASE,
    ParamValue      TEXT COLLATE NOCASE,
    ParamUnit       TEXT COLLATE NOCASE,
    ParamSubType1   TEXT COLLATE NOCASE,
    ParamSubvalue1  TEXT COLLATE NOCASE,
    ParamSymbol     TEXT COLLATE NOCASE,
    ParamSubType2   TEXT COLLATE NOCASE,
    ParamSubvalue2  TEXT COLLATE NOCASE,
    Shape           TEXT COLLATE NOCASE,
    Flag            INTEGER DEFAULT 0,
    ShowSign        INTEGER DEFAULT 0,
    equal           TEXT COLLATE NOCASE,
    ParamPosition   INTEGER,
    ModifyValue     TEXT COLLATE NOCASE
);

INSERT INTO ExpTypeList (ExpID, ExpName, TypeName, expdesc, IsActive, expstand, DirName, moduleName, reserve1, deletesign, showOrder) VALUES
    ('AA0A87CA-AB7E-459A-BB50-53EA32DB8459', '钢筋原材试验', '拉伸试验', '钢筋室温拉伸：屈服强度、抗拉强度、断后伸长率', 1, 'GB/T 228.1-2021', '钢筋原材试验', 'HRB400E', '1', 0, 1),
    ('D6CE2BF7-1530-4852-B265-66D4A09C7BA4', '普通混凝土抗压', '抗压试验', '混凝土立方体抗压强度', 1, 'GB/T 50081-2019', '普通混凝土抗压', 'C30标准试件', '61', 0, 2),
    ('E70C1554-484F-496A-B5B7-80334B0A7AA4', '水泥胶砂抗压', '抗压试验', '水泥胶砂抗压强度', 1, 'GB/T 17671-2021', '水泥胶砂抗压', 'P.O 42.5', '62', 0, 3),
    ('C0639215-C253-405A-BF3B-79241AAA30C0', '建筑砂浆抗压', '抗压试验', '建筑砂浆立方体抗压强度', 1, 'JGJ/T 70-2009', '建筑砂浆抗压', 'M10', '63', 0, 4),
    ('D55B4996-57A0-4E22-9C44-E36E98A3C30F', '普通混凝土抗折', '抗折试验', '混凝土抗折强度', 1, 'GB/T 50081-2019', '普通混凝土抗折', 'C30标准试件', '81', 0, 5),
    ('84615EB7-703E-4A9C-9397-71C9C3EE95D1', '水泥胶砂抗折', '抗折试验', '水泥胶砂抗折强度', 1, 'GB/T 17671-2021', '水泥胶砂抗折', 'P.O 42.5', '82', 0, 6);

-- Concrete splitting tensile strength (cubes and cylinders).
INSERT INTO ExpTypeList (ExpID, ExpName, TypeName, expdesc, IsActive, expstand, DirName, moduleName, reserve1, deletesign, showOrder) VALUES
    ('3F1B7C52-9A64-4D2E-8C1F-6E0B5D9A2C64', '混凝土劈裂抗拉', '抗压试验', '混凝土劈裂抗拉强度', 1, 'GB/T 50081-2019', '混凝土劈裂抗拉', 'C30标准试件', '64', 0, 7);

-- Concrete cylinders in compression: the plain means of the group.
INSERT INTO ExpTypeList (ExpID, ExpName, TypeName, expdesc, IsActive, expstand, DirName, moduleName, reserve1, deletesign, showOrder) VALUES
    ('8A52E0C7-4B19-4F6D-9E3A-1C7D2B0F5141', '混凝土圆柱体抗压', '抗压试验', '混凝土圆柱体抗压强度', 1, 'GB/T 50081-2019', '混凝土圆柱体抗压', 'C30圆柱体试件', '141', 0, 8);

-- Master parameter list. Types: "用户参数" typed or derived before the test,
-- "基本参数" computed (results stored by the result engines, helper values),
-- "结果参数" results shown after the test, "临时参数" working values. A formula is
-- operand 1, ParamSymbol, operand 2; an operand of type "常量参数" is the number
-- itself, any other names the parameter of that type. ShowSign 0 shows the row in the
-- parameter grids. ModifyValue is the rounding rule of user and result parameters.
INSERT INTO ExpStdParam (TestRoom, ParamType, ParamName, ParamValue, ParamUnit, ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, Flag, ShowSign, equal, ParamPosition, ModifyValue) VALUES
    -- Metal tensile (rebar): dimensions before the test
    ('1', '用户参数', '直径', '20', 'mm', '输入参数', '', '', '', '', '圆形', 0, 0, '', 1, '(~)0.01'),
    ('1', '基本参数', '直径平方', '400', 'mm²', '用户参数', '直径', '*', '用户参数', '直径', '圆形', 0, 1, '', 0, ''),
    ('1', '用户参数', '原始横截面积', '314.16', 'mm²', '基本参数', '直径平方', '*', '常量参数', '0.785398163397448', '圆形', 0, 0, '', 2, '(~)0.01'),
    ('1', '用户参数', '宽度', '20', 'mm', '输入参数', '', '', '', '', '矩形', 0, 0, '', 1, '(~)0.01'),
    ('1', '用户参数', '厚度', '5', 'mm', '输入参数', '', '', '', '', '矩形', 0, 0, '', 2, '(~)0.01'),
    ('1', '用户参数', '原始横截面积', '100', 'mm²', '用户参数', '宽度', '*', '用户参数', '厚度', '矩形', 0, 0, '', 3, '(~)0.01'),
    ('1', '用户参数', '原始横截面积', '100', 'mm²', '输入参数', '', '', '', '', '不规则', 0, 0, '', 1, '(~)0.01'),
    ('1', '用户参数', '原始标距', '100', 'mm', '输入参数', '', '', '', '', '无关', 0, 0, '', 4, '(~)0.01'),
    ('1', '用户参数', '平行长度', '200', 'mm', '输入参数', '', '', '', '', '无关', 0, 0, '', 5, '(~)0.01'),
    ('1', '用户参数', '引伸计标距', '50', 'mm', '输入参数', '', '', '', '', '无关', 0, 0, '', 6, '(~)0.01'),
    ('1', '用户参数', '规定塑性延伸率', '0.2', '%', '输入参数', '', '', '', '', '无关', 0, 0, '', 7, '(~)0.01'),
    ('1', '用户参数', '规定总延伸率', '0.5', '%', '输入参数', '', '', '', '', '无关', 0, 0, '', 8, '(~)0.01'),
    -- Metal tensile: values stored by the tensile result engine
    ('1', '基本参数', '最大力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '抗拉强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '上屈服力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '上屈服强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '下屈服力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '下屈服强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '上屈服点延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '上屈服延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '下屈服延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '屈服点延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '最大力总延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '最大力总延伸', '0', 'mm', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '最大力塑性延伸率', '0', '%', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '最大力塑性延伸', '0', 'mm', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '规定塑性延伸强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '规定总延伸强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '弹性模量', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('1', '基本参数', '弹性模量端点', '0', '', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    -- Metal tensile: results shown after the test
    ('1', '结果参数', '最大力', '0', 'kN', '基本参数', '最大力', '', '', '', '无关', 0, 0, '', 1, '(~)0.01'),
    ('1', '结果参数', '上屈服强度', '0', 'MPa', '基本参数', '上屈服强度', '', '', '', '无关', 0, 0, '', 2, '(~200]1;(200~1000]5;(1000~)10;'),
    ('1', '结果参数', '下屈服力', '0', 'kN', '基本参数', '下屈服力', '', '', '', '无关', 0, 0, '', 3, '(~)0.01'),
    ('1', '结果参数', '下屈服强度', '0', 'MPa', '基本参数', '下屈服强度', '', '', '', '无关', 0, 0, '', 4, '(~200]1;(200~1000]5;(1000~)10;'),
    ('1', '结果参数', '规定塑性延伸强度', '0', 'MPa', '基本参数', '规定塑性延伸强度', '', '', '', '无关', 0, 0, '', 5, '(~200]1;(200~1000]5;(1000~)10;'),
    ('1', '结果参数', '抗拉强度', '0', 'MPa', '基本参数', '抗拉强度', '', '', '', '无关', 0, 0, '', 6, '(~200]1;(200~1000]5;(1000~)10;'),
    ('1', '结果参数', '最大力总延伸率', '0', '%', '基本参数', '最大力总延伸率', '', '', '', '无关', 0, 0, '', 7, '(~)0.1'),
    ('1', '结果参数', '断后标距', '', 'mm', '输入参数', '', '', '', '', '无关', 0, 0, '', 8, '(~)0.01'),
    ('1', '结果参数', '断后伸长率', '0', '%', '临时参数', '断后伸长率', '*', '常量参数', '100', '无关', 0, 0, '', 9, '(~)0.5'),
    ('1', '结果参数', '屈强比', '0', '', '基本参数', '抗拉强度', '/', '基本参数', '下屈服强度', '无关', 0, 0, '', 10, '(~)0.01'),
    -- Metal tensile: elongation after fracture over the gauge length (the base,
    -- ParamSubvalue2, is "原始标距" or "平行长度", chosen in the system settings)
    ('1', '临时参数', '断后伸长', '0', 'mm', '结果参数', '断后标距', '-', '用户参数', '原始标距', '无关', 0, 1, '', 0, ''),
    ('1', '临时参数', '断后伸长率', '0', '', '临时参数', '断后伸长', '/', '用户参数', '原始标距', '无关', 0, 1, '', 0, ''),
    -- Compression (concrete cubes, cement mortar, building mortar)
    ('61,62,63', '基本参数', '最大力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('61,62,63', '基本参数', '抗压强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('61,62,63', '结果参数', '最大力', '0', 'kN', '基本参数', '最大力', '', '', '', '无关', 0, 0, '', 1, '(~)0.01'),
    ('61,62,63', '结果参数', '抗压强度', '0', 'MPa', '基本参数', '抗压强度', '', '', '', '无关', 0, 0, '', 2, '(~)0.1'),
    ('61,62,63', '结果参数', '有效力值', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.01'),
    ('61,62,63', '结果参数', '有效强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.1'),
    -- Flexure (concrete beams, cement mortar prisms)
    ('81,82', '基本参数', '最大力', '0', 'N', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('81,82', '基本参数', '抗折强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('81,82', '结果参数', '最大力', '0', 'N', '基本参数', '最大力', '', '', '', '无关', 0, 0, '', 1, '(~)1'),
    ('81', '结果参数', '抗折强度', '0', 'MPa', '基本参数', '抗折强度', '', '', '', '无关', 0, 0, '', 2, '(~)0.01'),
    ('82', '结果参数', '抗折强度', '0', 'MPa', '基本参数', '抗折强度', '', '', '', '无关', 0, 0, '', 2, '(~)0.1'),
    ('81,82', '结果参数', '有效力值', '0', 'N', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)1'),
    ('81', '结果参数', '有效强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.01'),
    ('82', '结果参数', '有效强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.1');

-- Concrete splitting tensile strength: the force and the strength on the split plane
-- (the group rule of the code gives "有效力值"/"有效强度" with two decimals).
INSERT INTO ExpStdParam (TestRoom, ParamType, ParamName, ParamValue, ParamUnit, ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, Flag, ShowSign, equal, ParamPosition, ModifyValue) VALUES
    ('64', '基本参数', '最大力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('64', '基本参数', '抗压强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('64', '结果参数', '最大力', '0', 'kN', '基本参数', '最大力', '', '', '', '无关', 0, 0, '', 1, '(~)0.01'),
    ('64', '结果参数', '抗压强度', '0', 'MPa', '基本参数', '抗压强度', '', '', '', '无关', 0, 0, '', 2, '(~)0.01'),
    ('64', '结果参数', '有效力值', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.01'),
    ('64', '结果参数', '有效强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, '(~)0.01');

-- Concrete cylinders: the group's means also stand as results of its last specimen.
INSERT INTO ExpStdParam (TestRoom, ParamType, ParamName, ParamValue, ParamUnit, ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, Flag, ShowSign, equal, ParamPosition, ModifyValue) VALUES
    ('141', '基本参数', '最大力', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('141', '基本参数', '抗压强度', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('141', '基本参数', '有效力值(kN)', '0', 'kN', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('141', '基本参数', '有效强度(MPa)', '0', 'MPa', '', '', '', '', '', '无关', 0, 1, '', 0, ''),
    ('141', '结果参数', '最大力', '0', 'kN', '基本参数', '最大力', '', '', '', '无关', 0, 0, '', 1, '(~)0.01'),
    ('141', '结果参数', '抗压强度', '0', 'MPa', '基本参数', '抗压强度', '', '', '', '无关', 0, 0, '', 2, '(~)0.1'),
    ('141', '结果参数', '有效力值', '0', 'kN', '基本参数', '有效力值(kN)', '', '', '', '无关', 0, 0, '', 3, '(~)0.01'),
    ('141', '结果参数', '有效强度', '0', 'MPa', '基本参数', '有效强度(MPa)', '', '', '', '无关', 0, 0, '', 4, '(~)0.1');
