-- The tables the operations client reads and writes, as a long-lived SQL Server database of the
-- company holds them: char codes (padded with blanks), varchar numbers, nvarchar names, ntext long
-- texts, datetime, money and decimal amounts, int identity keys, and an audit trigger on the shared
-- table 设置管理处 such as the company's other programs keep.
--
-- For a test or demo server only: on the production server these tables exist already. Run it on an
-- empty database whose default collation is a Chinese case-insensitive one, for example
--     CREATE DATABASE WYGL COLLATE Chinese_PRC_CI_AS;
--     sqlcmd -S dbserver -U sa -d WYGL -f 65001 -i packaging/sqlserver/schema.sql
-- The file is UTF-8 and starts with a byte-order mark; sqlcmd on Windows reads a file without one
-- in the console's code page (the Chinese names come out garbled), so keep the mark, and give
-- -f 65001 all the same.
--
-- varchar columns (codes, numbers, and the free texts of 设置管理处: phones, 传真, 银行账号) hold
-- text in the database's code page (936 under Chinese_PRC_CI_AS): a character it lacks is stored
-- as '?'. 设置管理处 belongs to the company's other programs and keeps their types; the tables this
-- program owns hold their free texts in nvarchar.
-- then fill it with the demo data:
--     ops-demo-data --db "Provider=SQLOLEDB.1;Password=...;User ID=sa;Initial Catalog='WYGL';Data Source='dbserver'"

SET NOCOUNT ON;
GO

-- A. Organisation (maintained by the personnel programs)
CREATE TABLE 员工档案 (
    工号 varchar(20) NOT NULL PRIMARY KEY,
    帐号密码 varchar(50) NULL,
    姓名 nvarchar(50) NULL,
    离职日期 datetime NULL
);
CREATE TABLE 岗位员工new (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    员工代号 varchar(20) NULL,
    岗位代号 char(10) NULL,
    主要岗位 bit NULL,
    离岗日期 datetime NULL
);
CREATE TABLE 岗位信息new (
    岗位代号 char(10) NOT NULL PRIMARY KEY,
    岗位名称 nvarchar(50) NULL,
    职能部门代号 char(10) NULL,
    岗位类别代号 char(4) NULL
);
CREATE TABLE 职能部门new (
    职能部门编号 char(10) NOT NULL PRIMARY KEY,
    职能部门名称 nvarchar(50) NULL,
    职能部门类别代号 char(4) NULL,
    终止日期 datetime NULL
);
CREATE TABLE 岗位类别 (
    岗位类别编号 char(4) NOT NULL PRIMARY KEY,
    岗位类别名称 nvarchar(50) NULL
);
CREATE TABLE 职能部门类别 (
    部门类别代号 char(4) NOT NULL PRIMARY KEY,
    部门类别名称 nvarchar(50) NULL
);
CREATE TABLE 上级部门new (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    职能部门编号 char(10) NULL,
    上级部门编号 char(10) NULL,
    起始日期 datetime NULL
);

-- B. Rights
CREATE TABLE 专项审核权限表 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    类型 nvarchar(50) NULL,
    部门代号 nvarchar(20) NULL,
    岗位代号 nvarchar(20) NULL
);
CREATE TABLE 岗位权限设置 (
    id int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    组代号 varchar(20) NULL,
    岗位代号 char(10) NULL,
    授权 int NULL
);
CREATE TABLE GroupPrivilege (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    GroupID varchar(20) NULL,
    FormName nvarchar(100) NULL,
    Popedom bit NULL,
    Memo nvarchar(100) NULL
);

-- C. Code tables (written by the code-table editors)
CREATE TABLE 运营_项目分类设置 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    分类编号 char(10) NULL,
    分类名称 nvarchar(50) NULL,
    备注 ntext NULL,
    流水号 int NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_服务性质设置 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    性质编号 char(10) NULL,
    服务名称 nvarchar(50) NULL,
    备注 ntext NULL,
    流水号 int NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_业主方性质设置 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    性质编号 char(10) NULL,
    业主性质 nvarchar(50) NULL,
    备注 ntext NULL,
    流水号 int NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_区域设置 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    区域编号 char(10) NULL,
    区域名称 nvarchar(50) NULL,
    备注 ntext NULL,
    流水号 int NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_园区性质设置 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    园区编号 char(10) NULL,
    园区性质 nvarchar(50) NULL,
    备注 ntext NULL,
    流水号 int NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);

-- D. Charge items (billing system) and the seven charge-item sets
CREATE TABLE setupsfxm (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    终止日期 datetime NULL
);
CREATE TABLE 运营_物业费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_水费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_电费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_增值服务费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_临停停车费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_月租停车费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);
CREATE TABLE 运营_空置费集合 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    DH char(10) NULL,
    XM nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);

-- E. Management projects (shared with the company's other programs) and the editing lock
CREATE TABLE 设置管理处 (
    GYD_ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    GYD_DH varchar(20) NOT NULL,
    GYD_Name nvarchar(100) NULL,
    GYD_Name_eng nvarchar(200) NULL,
    GYD_fzrName nvarchar(50) NULL,
    GYD_tel varchar(50) NULL,       -- varchar: characters outside code page 936 become '?'
    GYD_wxtel varchar(50) NULL,
    对应部门代号 char(10) NULL,
    传真 varchar(50) NULL,          -- (as GYD_tel)
    联系电话1 varchar(50) NULL,
    联系电话2 varchar(50) NULL,
    管理处基本情况 ntext NULL,
    开始日期 datetime NULL,
    终止日期 datetime NULL,
    办公地址 nvarchar(200) NULL,
    办公地址_eng nvarchar(200) NULL,
    结帐差额基数 money NULL,
    单位名称 nvarchar(100) NULL,
    开户银行 nvarchar(100) NULL,
    银行账号 varchar(50) NULL,      -- (as GYD_tel)
    不动产地址 nvarchar(200) NULL,
    不动产详细地址 nvarchar(400) NULL,
    运营状态 nvarchar(10) NULL,
    商用物业 smallint NULL,
    接口调用 bit NULL,
    czydh varchar(20) NULL,
    Updatedate datetime NULL
);
CREATE TABLE 房产信息编辑设定 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    管理处 varchar(20) NULL,
    锁定 int NULL,
    日期 datetime NULL,
    设置人 nvarchar(50) NULL,
    CzyDH varchar(20) NULL,
    UpdateDate datetime NULL
);

-- F. Operations data (written by the operations entry)
CREATE TABLE 运营_项目信息表 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    管理处代号 varchar(20) NULL,
    管理处名称 nvarchar(100) NULL,
    大合同名称 nvarchar(200) NULL,
    管理处分类 nvarchar(62) NULL,
    运营状态 nvarchar(10) NULL,
    项目经理 nvarchar(50) NULL,
    项目地址 nvarchar(200) NULL,
    业主姓名 nvarchar(100) NULL,
    业主性质 nvarchar(62) NULL,
    服务性质 nvarchar(62) NULL,
    园区性质 nvarchar(62) NULL,
    所属区域 nvarchar(62) NULL,
    建筑面积 decimal(18, 4) NULL,
    已租面积 decimal(18, 4) NULL,
    可租面积 decimal(18, 4) NULL,
    空置面积 decimal(18, 4) NULL,
    合同开始日期 datetime NULL,
    合同截止日期 datetime NULL,
    合同有效期 nvarchar(20) NULL,
    物业费单价字符 nvarchar(200) NULL,
    合同金额 decimal(18, 2) NULL,
    客户数量 int NULL,
    利润结余 money NULL,
    CzyDH varchar(20) NULL,
    updatedate datetime NULL
);

-- G. Contracts, billing lines, receipts and expense claims (written by the other programs), with
-- only the columns the client reads: no statement may rely on a key these tables do not have
CREATE TABLE 合同类型 (
    合同类型编号 char(2) NOT NULL PRIMARY KEY
);
CREATE TABLE 合同信息 (
    合同编号 varchar(30) NOT NULL PRIMARY KEY,
    合同类型 char(2) NULL,
    合同状态 nvarchar(10) NULL,
    区域代号 varchar(20) NULL,
    对方单位 nvarchar(100) NULL,
    合同名称 nvarchar(200) NULL,
    座落 nvarchar(200) NULL,
    面积 decimal(18, 4) NULL,
    起租日期 datetime NULL,
    终止日期 datetime NULL
);
CREATE TABLE WYZJ (
    合同编号 varchar(30) NULL,
    ZJ_CNY char(6) NULL,
    ZJ_JE money NULL,
    ZJ_LX char(10) NULL,
    ZJ_SKRQ datetime NULL
);
CREATE TABLE 票据 (
    ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    管理处 varchar(20) NULL,
    收款日期 datetime NULL,
    作废日期 datetime NULL,
    合同编号 varchar(30) NULL
);
CREATE TABLE 票据开票数据 (
    票据id int NULL,
    收费项目代号 char(10) NULL,
    金额 money NULL,
    非日常 bit NULL
);
CREATE TABLE 报销单表 (
    报销单ID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    部门代号 char(10) NULL,
    报批日期 datetime NULL,
    审批通过 bit NULL,
    审批日期 datetime NULL,
    作废日期 datetime NULL,
    报销类型 nvarchar(20) NULL,
    报销单类型 nvarchar(20) NULL,
    出纳退回 bit NULL
);
CREATE TABLE 报销单明细 (
    报销单ID int NULL,
    金额 money NULL
);

-- Indexes the reports and editors rely on
CREATE INDEX ix_wyzj_contract_month ON WYZJ (合同编号, ZJ_CNY);
CREATE INDEX ix_contract_project ON 合同信息 (区域代号);
CREATE INDEX ix_receipt_project ON 票据 (管理处);
CREATE INDEX ix_receiptline_receipt ON 票据开票数据 (票据id);
CREATE INDEX ix_claim_department ON 报销单表 (部门代号);
CREATE INDEX ix_claimline_claim ON 报销单明细 (报销单ID);
CREATE INDEX ix_ops_project ON 运营_项目信息表 (管理处代号);
CREATE UNIQUE INDEX ix_project_code ON 设置管理处 (GYD_DH);
CREATE INDEX ix_assignment_employee ON 岗位员工new (员工代号);
GO

-- The audit log of another program and its trigger: a statement that returns an inserted row's
-- identity with a bare OUTPUT clause fails on this table (Msg 334), and @@IDENTITY after an insert
-- here is the log row's.
CREATE TABLE 设置管理处_日志 (
    日志ID int IDENTITY(1000, 1) NOT NULL PRIMARY KEY,
    GYD_ID int NULL,
    GYD_DH varchar(20) NULL,
    操作 char(1) NOT NULL,
    时间 datetime NOT NULL DEFAULT (GetDate())
);
GO

CREATE TRIGGER tr_设置管理处_日志 ON 设置管理处 AFTER INSERT, UPDATE, DELETE
AS
BEGIN
    SET NOCOUNT ON;
    INSERT INTO 设置管理处_日志 (GYD_ID, GYD_DH, 操作)
        SELECT i.GYD_ID, i.GYD_DH, CASE WHEN d.GYD_ID IS NULL THEN 'I' ELSE 'U' END
        FROM inserted i LEFT JOIN deleted d ON d.GYD_ID = i.GYD_ID;
    INSERT INTO 设置管理处_日志 (GYD_ID, GYD_DH, 操作)
        SELECT d.GYD_ID, d.GYD_DH, 'D'
        FROM deleted d WHERE NOT EXISTS (SELECT * FROM inserted i WHERE i.GYD_ID = d.GYD_ID);
END;
GO

-- ops-web (and ops-report) only read. Example: a login with SELECT rights on exactly the tables the
-- logins and the reports read (database WYGL, login ops_web; put in your own password):
--     CREATE LOGIN ops_web WITH PASSWORD = N'......', CHECK_POLICY = ON;
--     GO
--     USE WYGL;
--     CREATE USER ops_web FOR LOGIN ops_web;
--     CREATE ROLE ops_web_reader;
--     ALTER ROLE ops_web_reader ADD MEMBER ops_web;
--     GRANT SELECT ON dbo.员工档案 TO ops_web_reader;
--     GRANT SELECT ON dbo.岗位员工new TO ops_web_reader;
--     GRANT SELECT ON dbo.岗位信息new TO ops_web_reader;
--     GRANT SELECT ON dbo.职能部门new TO ops_web_reader;
--     GRANT SELECT ON dbo.岗位类别 TO ops_web_reader;
--     GRANT SELECT ON dbo.职能部门类别 TO ops_web_reader;
--     GRANT SELECT ON dbo.专项审核权限表 TO ops_web_reader;
--     GRANT SELECT ON dbo.设置管理处 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_项目信息表 TO ops_web_reader;
--     GRANT SELECT ON dbo.setupsfxm TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_物业费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_水费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_电费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_增值服务费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_临停停车费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_月租停车费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.运营_空置费集合 TO ops_web_reader;
--     GRANT SELECT ON dbo.合同类型 TO ops_web_reader;
--     GRANT SELECT ON dbo.合同信息 TO ops_web_reader;
--     GRANT SELECT ON dbo.WYZJ TO ops_web_reader;
--     GRANT SELECT ON dbo.票据 TO ops_web_reader;
--     GRANT SELECT ON dbo.票据开票数据 TO ops_web_reader;
--     GRANT SELECT ON dbo.报销单表 TO ops_web_reader;
--     GRANT SELECT ON dbo.报销单明细 TO ops_web_reader;
--     GO
