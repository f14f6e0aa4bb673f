-- Bin/database/PrintList.mdb: the exchange database between Kalmora and the report
-- program. Kalmora refills PrintList and ParamSign before a test-record report and
-- BD_print before a calibration print; the report program reads them and writes
-- JpgData (the picture of a report's curve chart).

-- One row per specimen save to print.
CREATE TABLE PrintList (
    sampleID  TEXT COLLATE NOCASE,             -- GUID of the specimen save
    sampleNo  INTEGER DEFAULT 0
);

-- Characteristic points to mark on the report's curve chart.
CREATE TABLE ParamSign (
    sampleID   TEXT COLLATE NOCASE,
    paramsign  TEXT COLLATE NOCASE             -- result parameter name, e.g. 最大力
);

-- One row per calibration point; PID keeps the order the rows were written in.
CREATE TABLE BD_print (
    PID         INTEGER PRIMARY KEY AUTOINCREMENT,
    pType       INTEGER DEFAULT 0,
    bIndex      TEXT COLLATE NOCASE,           -- point number text
    bSetValue   TEXT COLLATE NOCASE,           -- set value
    bTestValue  TEXT COLLATE NOCASE,           -- measured value
    bAD         TEXT COLLATE NOCASE,           -- code
    bWC         TEXT COLLATE NOCASE            -- error
);

-- The curve chart of the last report, as JPEG.
CREATE TABLE JpgData (
    PID       INTEGER PRIMARY KEY AUTOINCREMENT,
    seriesID  TEXT COLLATE NOCASE,
    JpgData   BLOB
);
