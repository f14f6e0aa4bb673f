-- Experiments/<type>/ExpParam/ExpParam.mdb: a test type's parameter table (its copy of
-- the master list with current values and rounding rules), its specimen shapes and
-- its group templates. The type's own shapes and templates follow in types/<type>.sql;
-- the parameter rows are copied from expInfo.mdb's ExpStdParam by test code.

CREATE TABLE Exp_Std_Params (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    TestStdName     TEXT COLLATE NOCASE,       -- ExpID of the type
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
CREATE INDEX Exp_Std_Params_Name ON Exp_Std_Params (ParamName, ParamType);

CREATE TABLE shapeInfo (
    shapeName    TEXT COLLATE NOCASE NOT NULL,
    calcName1    TEXT COLLATE NOCASE,
    calcName2    TEXT COLLATE NOCASE,
    calcName3    TEXT COLLATE NOCASE,
    beforeSign1  TEXT COLLATE NOCASE,
    beforeSign2  TEXT COLLATE NOCASE,
    beforeSign3  TEXT COLLATE NOCASE
);

CREATE TABLE moduleInfo (
    moduleID    INTEGER PRIMARY KEY AUTOINCREMENT,
    moduleName  TEXT COLLATE NOCASE NOT NULL,
    mParam      TEXT COLLATE NOCASE,           -- group parameter names joined by "{|}"
    mValue      TEXT COLLATE NOCASE,           -- their values, joined the same way
    sCount      INTEGER DEFAULT 0,
    shape       TEXT COLLATE NOCASE,
    v1          REAL,
    v2          REAL,
    v3          REAL,
    reserve     TEXT COLLATE NOCASE
);
