-- DataBase/Exp.mdb: the empty index of a test type's groups and specimens, copied to
-- Experiments/<type>/ExpParam/ExpsList.mdb when a type has none.

CREATE TABLE SeriesInfo (
    seriesID     TEXT COLLATE NOCASE NOT NULL,  -- GUID, 36 characters
    seriesName   TEXT COLLATE NOCASE,           -- group number shown to the operator
    Username     TEXT COLLATE NOCASE,
    expdate      TEXT,                          -- 'yyyy-MM-dd HH:mm:ss'
    SampleTotal  INTEGER DEFAULT 0,
    Shape        TEXT COLLATE NOCASE,
    ShapeValue   TEXT COLLATE NOCASE,
    Temperature  TEXT COLLATE NOCASE,
    humidity     TEXT COLLATE NOCASE,
    status       INTEGER DEFAULT 0,             -- 0 created, 1 started, 2 finished
    SaveTotal    INTEGER DEFAULT 0,
    DelTotal     INTEGER DEFAULT 0,             -- 9 deleted
    reserve      TEXT COLLATE NOCASE
);
CREATE INDEX SeriesInfo_seriesID ON SeriesInfo (seriesID);
CREATE INDEX SeriesInfo_seriesName ON SeriesInfo (seriesName);

CREATE TABLE SampleInfo (
    SeriesID   TEXT COLLATE NOCASE,
    SampleID   TEXT COLLATE NOCASE NOT NULL,    -- GUID of one run of a specimen
    SampleNo   INTEGER DEFAULT 0,
    UserName   TEXT COLLATE NOCASE,
    ExpDate    TEXT,
    EndDate    TEXT,
    Shape      TEXT COLLATE NOCASE,
    MaxLoad    REAL,
    status     INTEGER DEFAULT 0,               -- 1 started, 2 finished
    SaveTotal  INTEGER DEFAULT 0,
    DelTotal   INTEGER DEFAULT 0,               -- 9 deleted
    memo       TEXT COLLATE NOCASE
);
CREATE INDEX SampleInfo_SeriesID ON SampleInfo (SeriesID);
