-- A small working database: tables, a view, procedures and a few grants.
create table CUSTOMER (ID integer not null primary key, NAME varchar(60), CITY varchar(40));
create table PRODUCT (ID integer not null primary key, TITLE varchar(80), PRICE numeric(9,2));
create table ORDERS (ID integer not null primary key, CUSTOMER_ID integer, ORDERED timestamp);
create table ORDER_LINE (ORDER_ID integer not null, PRODUCT_ID integer not null, QTY integer);
create table SUPPLIER (ID integer not null primary key, NAME varchar(60));
create table STOCK_MOVE (ID integer not null primary key, PRODUCT_ID integer, QTY integer);
create view CUSTOMER_ORDERS (CUSTOMER_NAME, ORDER_ID) as
  select C.NAME, O.ID from CUSTOMER C join ORDERS O on O.CUSTOMER_ID = C.ID;
set term ^;
create procedure NEW_ORDER (CUSTOMER_ID integer) returns (ORDER_ID integer) as
begin
  ORDER_ID = 1;
  suspend;
end^
create procedure ORDER_TOTAL (ORDER_ID integer) returns (TOTAL numeric(15,2)) as
begin
  TOTAL = 0;
  suspend;
end^
set term ;^
grant select, insert on ORDERS to ANNA;
grant select on CUSTOMER_ORDERS to ANNA;
grant execute on procedure ORDER_TOTAL to ANNA;
grant select, update on CUSTOMER to JOHN;
grant all on PRODUCT to JOHN;
grant select on ORDERS to MARY;
grant execute on procedure NEW_ORDER to MARY;
commit;
