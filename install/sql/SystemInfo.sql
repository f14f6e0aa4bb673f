-- DataBase/SystemInfo.mdb: users, the remembered login and the live value channels.
-- Text compares without regard to case; dates are text 'yyyy-MM-dd HH:mm:ss'.

CREATE TABLE userinfo (
    UserName  TEXT COLLATE NOCASE NOT NULL,
    password  TEXT,                       -- salted PBKDF2 digest, see main/core/password.h
    RoleID    INTEGER DEFAULT 0           -- 1 tester, 9 administrator, 10 service
);

CREATE TABLE SystemSet (
    SetName   TEXT COLLATE NOCASE NOT NULL,
    SetValue  TEXT COLLATE NOCASE
);

CREATE TABLE UIParam (
    UINo        INTEGER DEFAULT 0,        -- order in the list of all channels
    UI_CtrlName TEXT COLLATE NOCASE,      -- key of the channel
    UIName      TEXT COLLATE NOCASE,      -- caption of the frame
    ShowIndex   INTEGER DEFAULT 0,        -- 0 hidden, 1..8 place among the shown frames
    digit       INTEGER DEFAULT 0,        -- decimals shown
    UnitSign    TEXT COLLATE NOCASE,
    ValueParam  INTEGER DEFAULT 0,        -- channel index
    JSXS        INTEGER DEFAULT 1,        -- divisor of the shown value
    UIList      TEXT COLLATE NOCASE       -- unit choices joined by "(|)"
);

-- Starter users; their initial passwords are listed in the README and should be
-- changed after the first login.
INSERT INTO userinfo (UserName, password, RoleID) VALUES
    ('tester',  'pbkdf2-sha256$100000$y9Y9N2uq7VzJ1ugWSAcdCQ==$C5v3Kfm7mjVGYurNJVAr67EUSDh3KfNPSudU5qA2gY0=', 1),
    ('admin',   'pbkdf2-sha256$100000$rK9U+maj6TEquCLdNhWNWg==$ZjizPp3GGzV9oYQH5qpYV0+CFlRN1JAcrC0K+ietOUo=', 9),
    ('service', 'pbkdf2-sha256$100000$DMYN+Bi1LWj0NfWlmJihSA==$CLFWsawYU+TXJC7TYU4eSADdkmV9Vs4cyEo4azH3guk=', 10);

-- The remembered login: the rows exist beforehand and are only updated.
INSERT INTO SystemSet (SetName, SetValue) VALUES
    ('LoginUser', ''),
    ('Password', ''),
    ('RemPassword', '0');

INSERT INTO UIParam (UINo, UI_CtrlName, UIName, ShowIndex, digit, UnitSign, ValueParam, JSXS, UIList) VALUES
    (1,  'Uiyali',     '力值',       1, 2, 'kN',    32, 1000, 'kN(|)N'),
    (2,  'UiLdSpeed',  '力值速率',   2, 2, 'kN/s',  32, 1,    'kN/s(|)N/s'),
    (3,  'Uiweiyi',    '位移',       3, 2, 'mm',    40, 1,    'mm'),
    (4,  'UiPsSpeed',  '位移速率',   4, 3, 'mm/s',  40, 1,    'mm/s'),
    (5,  'Uiyinshen',  '引伸计1',    0, 3, 'mm',    48, 1,    'mm'),
    (6,  'Uiyinshen2', '引伸计2',    0, 3, 'mm',    48, 1,    'mm'),
    (7,  'UiYsjSpeed', '引伸计速率', 0, 3, 'mm/s',  48, 1,    'mm/s'),
    (8,  'UimaxLoad',  '最大力值',   5, 2, 'kN',    32, 1000, 'kN(|)N'),
    (9,  'UimaxPosi',  '最大位移',   0, 2, 'mm',    40, 1,    'mm'),
    (10, 'UimaxExten', '最大引伸计', 0, 3, 'mm',    48, 1,    'mm'),
    (11, 'Uiyingli',   '应力',       6, 1, 'MPa',   0,  1,    'MPa'),
    (12, 'Uiyingbian', '应变',       0, 4, '/',     0,  1,    '/'),
    (13, 'UiYbSpeed',  '应变速率',   0, 5, '/s',    0,  1,    '/s'),
    (14, 'UiYlSpeed',  '应力速率',   7, 2, 'MPa/s', 0,  1,    'MPa/s'),
    (15, 'Uimaxyb',    '最大应变',   0, 4, '/',     0,  1,    '/'),
    (16, 'Uimaxyl',    '最大应力',   8, 1, 'MPa',   0,  1,    'MPa');
