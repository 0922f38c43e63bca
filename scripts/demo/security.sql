-- A small security-style database: the user names that Kestrel offers.
create table USERS (USER_NAME varchar(128));
insert into USERS values ('JOHN');
insert into USERS values ('MARY');
insert into USERS values ('ANNA');
insert into USERS values ('SYSDBA');
commit;
