-- Experiments/<type>/ExpParam/ExpResult.mdb: the empty group database. Each new test
-- group gets a copy named <seriesID>.mdb in Experiments/<type>/ExpData/.

CREATE TABLE SeriesInfo (
    seriesID     TEXT COLLATE NOCASE NOT NULL,
    seriesName   TEXT COLLATE NOCASE,
    Username     TEXT COLLATE NOCASE,
    expdate      TEXT,
    SampleTotal  INTEGER DEFAULT 0,
    Shape        TEXT COLLATE NOCASE,
    ShapeValue   TEXT COLLATE NOCASE,
    Temperature  TEXT COLLATE NOCASE,
    humidity     TEXT COLLATE NOCASE,
    status       INTEGER DEFAULT 0,
    SaveTotal    INTEGER DEFAULT 0,
    DelTotal     INTEGER DEFAULT 0,
    reserve      TEXT COLLATE NOCASE
);

CREATE TABLE SeriesParam (
    PID       TEXT COLLATE NOCASE,             -- GUID
    SeriesID  TEXT COLLATE NOCASE,
    pName     TEXT COLLATE NOCASE,
    pValue    TEXT COLLATE NOCASE,
    pType     INTEGER DEFAULT 0                -- display order
);

CREATE TABLE SampleInfo (
    SeriesID   TEXT COLLATE NOCASE,
    SampleID   TEXT COLLATE NOCASE NOT NULL,
    SampleNo   INTEGER DEFAULT 0,
    UserName   TEXT COLLATE NOCASE,
    ExpDate    TEXT,
    EndDate    TEXT,
    Shape      TEXT COLLATE NOCASE,
    MaxLoad    REAL,
    status     INTEGER DEFAULT 0,
    SaveTotal  INTEGER DEFAULT 0,
    DelTotal   INTEGER DEFAULT 0,
    memo       TEXT COLLATE NOCASE
);

CREATE TABLE sampleParam (
    sampleID        TEXT COLLATE NOCASE,
    TestStdName     TEXT COLLATE NOCASE,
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
    Showsign        INTEGER DEFAULT 0,
    equal           TEXT COLLATE NOCASE,
    ParamPosition   INTEGER
);
CREATE INDEX sampleParam_sampleID ON sampleParam (sampleID, ParamName);

CREATE TABLE DataList (
    SampleID      TEXT COLLATE NOCASE,
    DataNo        INTEGER DEFAULT 0,
    TickCount     REAL,                        -- seconds since the start of the run
    PosiValue     REAL,                        -- mm
    LoadValue     REAL,
    ExtnValue     REAL,
    ExpdValue     REAL,                        -- %
    ExpdValue1    REAL,
    ExpdValue2    REAL,
    PressValue    REAL,                        -- MPa
    PressValue1   REAL,
    PressValue2   REAL
);
CREATE INDEX DataList_SampleID ON DataList (SampleID, DataNo);
