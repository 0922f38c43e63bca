<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AccessListRule</name>
    <message>
        <source>Изменение не отправлено: у «%1» были бы права пакета %2 рядом с правом на столбец %3 у %4. Сервер не может построить такой список доступа и останавливает базу данных для всех пользователей (внутренняя ошибка «bad ACL»). Вместо права на столбец дайте право на всю таблицу или дайте право процедуре, которую вызывает пакет.</source>
        <translation>Not sent: “%1” would hold rights of package %2 beside the grant on column %3 to %4. The server cannot build such an access list and stops the database for every user (internal error “bad ACL”). Grant the whole table in place of the column grant, or grant the right to a procedure that the package calls.</translation>
    </message>
</context>
<context>
    <name>BoxMenu</name>
    <message>
        <source>С правом передачи</source>
        <translation>With grant option</translation>
    </message>
    <message>
        <source>С правом передачи (столбцы %1)</source>
        <translation>With grant option (columns %1)</translation>
    </message>
    <message>
        <source>Столбцы...</source>
        <translation>Columns...</translation>
    </message>
</context>
<context>
    <name>BulkAction</name>
    <message>
        <source>На выбранных объектах нечего изменить: отмеченные права %1 или к этим объектам не относятся.</source>
        <translation>Nothing to change on the selected objects: the chosen privileges are %1 or do not apply to these objects.</translation>
    </message>
    <message>
        <source>уже предоставлены</source>
        <translation>granted already</translation>
    </message>
    <message>
        <source>уже сняты</source>
        <translation>revoked already</translation>
    </message>
    <message>
        <source>Кнопки &quot;Установить&quot; (&quot;Очистить&quot;) предоставляют (снимают) отмеченные</source>
        <translation>The buttons &quot;Set&quot; (&quot;Clear&quot;) grant (revoke) the privileges chosen</translation>
    </message>
    <message>
        <source>кнопками вверху списка права по выбранным таблицам.</source>
        <translation>with the buttons above the list on the selected tables.</translation>
    </message>
    <message>
        <source>Не выбран ни один объект БД.</source>
        <translation>No database object is selected.</translation>
    </message>
    <message>
        <source>Не указан ни один предоставляемый (снимаемый) грант.</source>
        <translation>No privilege to grant (revoke) is chosen.</translation>
    </message>
</context>
<context>
    <name>ClientLibrary</name>
    <message>
        <source>Библиотеку %1 нельзя использовать как клиентскую библиотеку Firebird: %2</source>
        <translation>The library %1 cannot be used as Firebird&apos;s client library: %2</translation>
    </message>
    <message>
        <source>в ней нет функции %1</source>
        <translation>it has no function %1</translation>
    </message>
</context>
<context>
    <name>ConnectionSettings</name>
    <message>
        <source>%1 типа %2</source>
        <translation>%1 of type %2</translation>
    </message>
    <message>
        <source>Invalid data type for %1
Файл настроек %2: в ключе %3 %4 %5, а %6 (REG_SZ).
Исправьте или удалите %7 в этом файле: до тех пор Kestrel подставляет значение по умолчанию, а после удачного подключения запишет на %8 место введённый текст.</source>
        <translation>Invalid data type for %1
Settings file %2: in the key %3 the %4 %5, but %6 (REG_SZ).
Mend or remove %7 in this file: until then Kestrel uses the default, and after a successful connection writes the text entered in %8 place.</translation>
    </message>
    <message>
        <source>значение</source>
        <translation>value</translation>
    </message>
    <message>
        <source>значения</source>
        <translation>values</translation>
    </message>
    <message>
        <source>должно быть строкой</source>
        <translation>it must be a string</translation>
    </message>
    <message>
        <source>должны быть строками</source>
        <translation>they must be strings</translation>
    </message>
    <message>
        <source>это значение</source>
        <translation>this value</translation>
    </message>
    <message>
        <source>эти значения</source>
        <translation>these values</translation>
    </message>
    <message>
        <source>его</source>
        <translation>its</translation>
    </message>
    <message>
        <source>их</source>
        <translation>their</translation>
    </message>
    <message>
        <source>типа %1, а должно быть числом секунд от %2 до %3 (REG_DWORD)</source>
        <translation>is of the type %1, but must be a number of seconds from %2 to %3 (REG_DWORD)</translation>
    </message>
    <message>
        <source>равно %1, а должно быть от %2 до %3 (секунд)</source>
        <translation>is %1, but must be from %2 to %3 (seconds)</translation>
    </message>
    <message>
        <source>типа REG_DWORD, но его данные — не число от 0 до 4294967295, а должны быть числом секунд от %1 до %2</source>
        <translation>is of the type REG_DWORD, but its data is no number from 0 to 4294967295; it must be a number of seconds from %1 to %2</translation>
    </message>
    <message>
        <source>Файл настроек %1: в ключе %2 значение %3 %4.
Исправьте или удалите это значение в этом файле: до тех пор Kestrel ждёт ответа сервера при подключении %5 с, как без него.</source>
        <translation>Settings file %1: in the key %2 the value %3 %4.
Mend or remove this value in this file: until then Kestrel waits %5 s for the server when connecting, as without it.</translation>
    </message>
</context>
<context>
    <name>CopyRights</name>
    <message>
        <source>Права %1 будут даны %2: операторов %3, все или ни одного.</source>
        <translation>The rights of %1 will be given to %2: %3 statements, all or none.</translation>
    </message>
    <message>
        <source>У %1 нет на показанных объектах прав, которых нет у %2: отправлять нечего.</source>
        <translation>%1 holds no rights on the objects shown that %2 does not hold: nothing to send.</translation>
    </message>
    <message>
        <source>Сервер отказал в операторе
%1;

%2

Копирование отменено: ни одно право не дано.</source>
        <translation>The server refused the statement
%1;

%2

The copy is cancelled: no right was given.</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>Сервер не ответил за %1 с.</source>
        <translation>The server did not answer within %1 s.</translation>
    </message>
    <message>
        <source>Соединение отменено</source>
        <translation>Connection cancelled</translation>
    </message>
</context>
<context>
    <name>Grantee</name>
    <message>
        <source>пользователь</source>
        <translation>user</translation>
    </message>
    <message>
        <source>роль</source>
        <translation>role</translation>
    </message>
    <message>
        <source>процедура</source>
        <translation>procedure</translation>
    </message>
    <message>
        <source>функция</source>
        <translation>function</translation>
    </message>
    <message>
        <source>пакет</source>
        <translation>package</translation>
    </message>
    <message>
        <source>триггер</source>
        <translation>trigger</translation>
    </message>
    <message>
        <source>представление</source>
        <translation>view</translation>
    </message>
</context>
<context>
    <name>LostWork</name>
    <message>
        <source>Транзакция отменена, не сохранены операторы (%1):</source>
        <translation>The transaction was cancelled; these statements were not saved (%1):</translation>
    </message>
    <message>
        <source>    ... и ещё %1</source>
        <translation>    ... and %1 more</translation>
    </message>
    <message>
        <source>Отправить их снова в новой транзакции?</source>
        <translation>Send them again in a new transaction?</translation>
    </message>
    <message>
        <source>Сервер остановил эту базу данных после внутренней ошибки. Соединение Kestrel с ней закрыто, всё неподтверждённое отменено сервером. Другие программы, подключённые к этой базе, держат её закрытой: пока они не отключатся, никто не может к ней подключиться. Затем подключитесь заново; отправлять эти изменения снова нельзя.</source>
        <translation>The server stopped this database after an internal error. Kestrel's connection to it is closed; the server rolled back everything not committed. Other programs attached to this database keep it closed: until they disconnect, nobody can connect to it. Then connect again; these changes must not be sent again as they are.</translation>
    </message>
    <message>
        <source>Это известная ошибка сервера (Firebird, issue #7722): у таблицы или представления права пакета оказались рядом с правом на столбец. Вместо права на столбец дайте право на всю таблицу или дайте право процедуре, которую вызывает пакет.</source>
        <translation>This is a known server fault (Firebird, issue #7722): a table or view came to hold rights of a package beside a column grant. Grant the whole table in place of the column grant, or grant the right to a procedure that the package calls.</translation>
    </message>
    <message>
        <source>Не подтверждены: сервер остановил базу данных.</source>
        <translation>Not committed: the server stopped the database.</translation>
    </message>
</context>
<context>
    <name>MessageDlg</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>ObjectGrantees</name>
    <message>
        <source>все пользователи</source>
        <translation>all users</translation>
    </message>
</context>
<context>
    <name>ObjectGranteesEditor</name>
    <message>
        <source>Имя «%1» длиннее %2 символов: в этой базе данных такого получателя прав быть не может.</source>
        <translation>The name “%1” is longer than %2 characters: no grantee of this database can have it.</translation>
    </message>
</context>
<context>
    <name>ObjectKind</name>
    <message>
        <source>функция</source>
        <translation>function</translation>
    </message>
    <message>
        <source>пакет</source>
        <translation>package</translation>
    </message>
    <message>
        <source>генератор</source>
        <translation>sequence</translation>
    </message>
    <message>
        <source>исключение</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>таблица или представление</source>
        <translation>table or view</translation>
    </message>
    <message>
        <source>процедура</source>
        <translation>procedure</translation>
    </message>
    <message>
        <source>Предоставил: </source>
        <translation>Granted by: </translation>
    </message>
    <message>
        <source>с правом передачи</source>
        <translation>with grant option</translation>
    </message>
    <message>
        <source>Только столбцы: </source>
        <translation>Only columns: </translation>
    </message>
    <message>
        <source>Через PUBLIC</source>
        <translation>Through PUBLIC</translation>
    </message>
    <message>
        <source>Через роль %1 (действует при подключении с этой ролью)</source>
        <translation>Through the role %1 (in effect when connected with this role)</translation>
    </message>
    <message>
        <source>право DDL</source>
        <translation>DDL privilege</translation>
    </message>
    <message>
        <source>Через роль по умолчанию %1 (действует при каждом подключении)</source>
        <translation>Through the default role %1 (in effect at every connection)</translation>
    </message>
    <message>
        <source>Через роли по умолчанию %1 (действует при каждом подключении)</source>
        <translation>Through the default roles %1 (in effect at every connection)</translation>
    </message>
    <message>
        <source>Через роль %1 (действует при подключении с ролью %2)</source>
        <translation>Through the role %1 (in effect when connected with the role %2)</translation>
    </message>
    <message>
        <source>Через роли %1 (действует при подключении с ролью %2)</source>
        <translation>Through the roles %1 (in effect when connected with the role %2)</translation>
    </message>
    <message>
        <source>Также столбцы: </source>
        <translation>Also columns: </translation>
    </message>
    <message>
        <source>Столбцы предоставил: </source>
        <translation>Columns granted by: </translation>
    </message>
    <message>
        <source>С правом передачи столбцы: </source>
        <translation>With grant option on columns: </translation>
    </message>
</context>
<context>
    <name>ObjectPrivilegeStatement</name>
    <message>
        <source>Не выбран ни один столбец</source>
        <translation>No column is chosen</translation>
    </message>
    <message>
        <source>Неизвестное право DDL «%1». Оператор не отправлен.</source>
        <translation>Unknown DDL privilege &quot;%1&quot;. The statement was not sent.</translation>
    </message>
</context>
<context>
    <name>PrivilegeStatement</name>
    <message>
        <source>ожидается идентификатор из латинских букв, цифр, «_» и «$», начинающийся с буквы. Оператор не отправлен.</source>
        <translation>an identifier of Latin letters, digits, &quot;_&quot; and &quot;$&quot; beginning with a letter is expected. The statement was not sent.</translation>
    </message>
    <message>
        <source>ожидается идентификатор из заглавных латинских букв, цифр, «_» и «$», начинающийся с буквы. Оператор не отправлен.</source>
        <translation>an identifier of capital Latin letters, digits, &quot;_&quot; and &quot;$&quot; beginning with a letter is expected. The statement was not sent.</translation>
    </message>
    <message>
        <source>Недопустимое имя пользователя «%1»: %2</source>
        <translation>Invalid user name &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Недопустимое имя объекта «%1»: %2</source>
        <translation>Invalid object name &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>Query</name>
    <message>
        <source>Значение параметра %1 длиннее допустимого (длина в байтах: %2, наибольшая: %3). Запрос не выполнен.</source>
        <translation>The value of parameter %1 is longer than allowed (length in bytes: %2, at most: %3). The query was not run.</translation>
    </message>
</context>
<context>
    <name>RegistryStore</name>
    <message>
        <source>Исправьте этот файл или удалите его: Kestrel начнёт с пустыми настройками.</source>
        <translation>Mend this file or remove it: Kestrel will start with empty settings.</translation>
    </message>
    <message>
        <source>на месте файла стоит папка</source>
        <translation>a folder stands where the file should be</translation>
    </message>
    <message>
        <source>Переименуйте или удалите эту папку.</source>
        <translation>Rename or remove this folder.</translation>
    </message>
    <message>
        <source>на месте файла стоит %1, а не обычный файл</source>
        <translation>a %1 stands where the file should be, not a regular file</translation>
    </message>
    <message>
        <source>Удалите его: Kestrel начнёт с пустыми настройками.</source>
        <translation>Remove it: Kestrel will start with empty settings.</translation>
    </message>
    <message>
        <source>файл слишком большой (размер в байтах: %1, наибольший: %2)</source>
        <translation>the file is too large (size in bytes: %1, at most: %2)</translation>
    </message>
    <message>
        <source>файл не читается: %1</source>
        <translation>the file cannot be read: %1</translation>
    </message>
    <message>
        <source>Разрешите чтение и запись этого файла (chmod u+rw) или удалите его.</source>
        <translation>Allow reading and writing this file (chmod u+rw) or remove it.</translation>
    </message>
    <message>
        <source>это не JSON (%1, байт %2)</source>
        <translation>this is not JSON (%1, byte %2)</translation>
    </message>
    <message>
        <source>это JSON, но не настройки Kestrel</source>
        <translation>this is JSON, but not Kestrel&apos;s settings</translation>
    </message>
    <message>
        <source>на месте папки %1 стоит файл</source>
        <translation>a file stands where the folder %1 should be</translation>
    </message>
    <message>
        <source>в папке %1 нельзя создавать папки</source>
        <translation>no folders may be made in the folder %1</translation>
    </message>
    <message>
        <source>Папка настроек не определена: не заданы ни XDG_CONFIG_HOME, ни HOME.
Задайте одну из этих переменных.</source>
        <translation>The settings folder is not defined: neither XDG_CONFIG_HOME nor HOME is set.
Set one of these variables.</translation>
    </message>
    <message>
        <source>Файл настроек %1: %2.
%3</source>
        <translation>Settings file %1: %2.
%3</translation>
    </message>
    <message>
        <source>Папку настроек %1 нельзя создать: %2.
Освободите этот путь или задайте другую папку переменной XDG_CONFIG_HOME.</source>
        <translation>The settings folder %1 cannot be made: %2.
Free this path or name another folder in the variable XDG_CONFIG_HOME.</translation>
    </message>
    <message>
        <source>Файл блокировки %1 держит другая копия Kestrel дольше %2 с.
Закройте другую копию; если её нет, удалите этот файл.</source>
        <translation>Another copy of Kestrel has held the lock file %1 for more than %2 s.
Close the other copy; if there is none, remove this file.</translation>
    </message>
    <message>
        <source>Файл блокировки %1 нельзя создать.
Разрешите запись в папку %2.</source>
        <translation>The lock file %1 cannot be made.
Allow writing in the folder %2.</translation>
    </message>
    <message>
        <source>Файл настроек %1 нельзя записать: %2.
Разрешите запись в папку %3.</source>
        <translation>The settings file %1 cannot be written: %2.
Allow writing in the folder %3.</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;
Файл настроек %2 не записан: %3.
Проверьте, есть ли место на диске.</source>
        <translation>Failed to set data for &apos;%1&apos;
The settings file %2 was not written: %3.
Check whether the disk has room.</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>именованный канал</source>
        <translation>named pipe</translation>
    </message>
    <message>
        <source>символьное устройство</source>
        <translation>character device</translation>
    </message>
    <message>
        <source>блочное устройство</source>
        <translation>block device</translation>
    </message>
    <message>
        <source>сокет</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>особый файл</source>
        <translation>special file</translation>
    </message>
</context>
<context>
    <name>RowAccessibility</name>
    <message>
        <source>Ожидает ответа сервера</source>
        <translation>Waiting for the server to answer</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Соединение с рабочей базой...</source>
        <translation>Connecting to the working database...</translation>
    </message>
</context>
<context>
    <name>SqlName</name>
    <message>
        <source>имя не может быть пустым или содержать символ NUL. Оператор не отправлен.</source>
        <translation>a name cannot be empty or hold the character NUL. The statement was not sent.</translation>
    </message>
    <message>
        <source>Недопустимое имя пользователя «%1»: %2</source>
        <translation>Invalid user name &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Недопустимое имя пользователя «%1»: имя содержит невидимый или управляющий символ (U+%2). Оператор не отправлен.</source>
        <translation>Invalid user name &quot;%1&quot;: the name holds an invisible or control character (U+%2). The statement was not sent.</translation>
    </message>
    <message>
        <source>в диалекте 1 имя не берётся в кавычки. Оператор не отправлен.</source>
        <translation>in dialect 1 a name is not put in quotes. The statement was not sent.</translation>
    </message>
    <message>
        <source>имя в двойных кавычках кончается кавычкой, а кавычка внутри него удваивается. Оператор не отправлен.</source>
        <translation>a name in double quotes ends with a quote, and a quote inside it is doubled. The statement was not sent.</translation>
    </message>
    <message>
        <source>Недопустимое имя объекта «%1»: %2</source>
        <translation>Invalid object name &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>StatementHost</name>
    <message>
        <source>Оператор «%1» не выполнен: эти права сейчас меняет другой сеанс, ещё не подтвердивший и не откативший свою работу. Повторите, когда он её завершит.</source>
        <translation>The statement &quot;%1&quot; was not run: another session is changing these rights now and has not yet committed or rolled back its work. Try again when it has finished.</translation>
    </message>
</context>
<context>
    <name>StatusVector</name>
    <message>
        <source>Соединение с сервером потеряно: всё, что не подтверждено, отменено сервером. Подключитесь заново.</source>
        <translation>The connection to the server is lost: everything not committed was rolled back by the server. Connect again.</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::ColumnChooser</name>
    <message>
        <source>Столбцы</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::RoleMembershipPanel</name>
    <message>
        <source>системная</source>
        <translation>system</translation>
    </message>
    <message>
        <source>по умолчанию</source>
        <translation>default</translation>
    </message>
    <message>
        <source>Системная роль: все права в этой базе данных</source>
        <translation>System role: every right in this database</translation>
    </message>
    <message>
        <source>Член роли с правом передачи (with admin option)</source>
        <translation>Member of the role with the right to pass it on (with admin option)</translation>
    </message>
    <message>
        <source>Роль по умолчанию: действует при каждом подключении, без указания роли (default)</source>
        <translation>Default role: in effect at every connection, with no role named (default)</translation>
    </message>
    <message>
        <source>Системные привилегии роли: </source>
        <translation>System privileges of the role: </translation>
    </message>
    <message>
        <source>Роли пользователя</source>
        <translation>User&apos;s roles</translation>
    </message>
    <message>
        <source>Роль по умолчанию</source>
        <translation>Default role</translation>
    </message>
    <message>
        <source>Нет подключения к базе данных</source>
        <translation>Not connected to a database</translation>
    </message>
    <message>
        <source>Роли не прочитаны</source>
        <translation>The roles are not read</translation>
    </message>
    <message>
        <source>«%1» — роль: роли назначаются только пользователям</source>
        <translation>&quot;%1&quot; is a role: roles are given to users only</translation>
    </message>
    <message>
        <source>«%1» — %2: роли назначаются только пользователям и ролям</source>
        <translation>&quot;%1&quot; is a %2: roles are given to users and roles only</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::RowScrollBox</name>
    <message>
        <source>Объекты базы данных</source>
        <translation>Database objects</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::ServerWait</name>
    <message>
        <source>Отмена запроса...</source>
        <translation>Cancelling the request...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ожидание ответа сервера...</source>
        <translation>Waiting for the server to answer...</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::StatementLogModel</name>
    <message>
        <source>выполнен</source>
        <translation>done</translation>
    </message>
    <message>
        <source>отклонён</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>откачен</source>
        <translation>rolled back</translation>
    </message>
    <message>
        <source>подтверждён</source>
        <translation>committed</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Итог</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Statement</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::StatementLogPanel</name>
    <message>
        <source>Подтвердить</source>
        <translation>Commit</translation>
    </message>
    <message>
        <source>Подтвердить выполненные операторы (commit)</source>
        <translation>Commit the statements run (commit)</translation>
    </message>
    <message>
        <source>Откатить</source>
        <translation>Roll back</translation>
    </message>
    <message>
        <source>Отменить операторы после последнего подтверждения (rollback)</source>
        <translation>Undo the statements since the last commit (rollback)</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Копировать выделенные строки (или все) как сценарий SQL</source>
        <translation>Copy the selected lines (or all) as an SQL script</translation>
    </message>
    <message>
        <source>Сохранить...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Сохранить журнал как файл .sql</source>
        <translation>Save the log as an .sql file</translation>
    </message>
    <message>
        <source>Сохранить журнал</source>
        <translation>Save the log</translation>
    </message>
    <message>
        <source>Сценарий SQL (*.sql)</source>
        <translation>SQL script (*.sql)</translation>
    </message>
    <message>
        <source>Журнал операторов не записывается в файл: %1</source>
        <translation>The statement log is not written to its file: %1</translation>
    </message>
    <message>
        <source>Не записано в файл журнала строк: %1 (последний раз в %2: %3)</source>
        <translation>Lines not written to the log file: %1 (last at %2: %3)</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Журнал операторов не записан в файл: %1

Дальнейшие сбои записи отмечаются под журналом.</source>
        <translation>The statement log was not written to its file: %1

Further write failures are noted under the log.</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл %1: %2</source>
        <translation>The file %1 could not be saved: %2</translation>
    </message>
    <message>
        <source>Журнал операторов</source>
        <translation>Statement log</translation>
    </message>
    <message>
        <source>Права в SQL...</source>
        <translation>Rights as SQL...</translation>
    </message>
    <message>
        <source>Сохранить все права базы данных как сценарий SQL, который даёт их копии базы</source>
        <translation>Save all rights of the database as an SQL script that gives them to a copy of it</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoAbout</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Версия </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoConnect</name>
    <message>
        <source>Подключение</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Полное имя (путь) файла ISC4.GDB</source>
        <translation>Full name (path) of the file ISC4.GDB</translation>
    </message>
    <message>
        <source>Полное имя (путь) файла базы данных</source>
        <translation>Full name (path) of the database file</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Пароль не задан</source>
        <translation>No password given</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoCopyRights</name>
    <message>
        <source>Скопировать права</source>
        <translation>Copy rights</translation>
    </message>
    <message>
        <source>Дать %1 права пользователя или роли:</source>
        <translation>Give %1 the rights of the user or role:</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoMain</name>
    <message>
        <source>Имена пользователей длиннее %1 %2 не могут быть получателями прав и пропущены в списке:<byte value="xd"/>%3</source>
        <translation>User names longer than %1 %2 cannot hold rights and are left out of the list:<byte value="xd"/>%3</translation>
    </message>
    <message>
        <source>символа</source>
        <translation>characters</translation>
    </message>
    <message>
        <source>символов</source>
        <translation>characters</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>База данных:</source>
        <translation>Database:</translation>
    </message>
    <message>
        <source>Объекты БД</source>
        <translation>DB objects</translation>
    </message>
    <message>
        <source>Фильтр (Ctrl+F)</source>
        <translation>Filter (Ctrl+F)</translation>
    </message>
    <message>
        <source>Показать только объекты, в имени которых есть этот текст (* - любые символы, ? - один символ)</source>
        <translation>Show only the objects whose name holds this text (* - any characters, ? - one character)</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>только с правами</source>
        <translation>with rights only</translation>
    </message>
    <message>
        <source>Показать только объекты, на которые у пользователя есть права</source>
        <translation>Show only the objects on which the user holds rights</translation>
    </message>
    <message>
        <source>Установить</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Как у...</source>
        <translation>Like...</translation>
    </message>
    <message>
        <source>Скопировать права другого пользователя на показанные объекты</source>
        <translation>Copy the rights of another user on the objects shown</translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Подключение к базе данных</source>
        <translation>Connect to a database</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отключить Connected dbMain</source>
        <translation>Disconnect: Connected dbMain</translation>
    </message>
    <message>
        <source>Отключить Connected dbISC4</source>
        <translation>Disconnect: Connected dbISC4</translation>
    </message>
    <message>
        <source>Соединение с сервером потеряно: флажки не показывают, что на сервере, и не действуют. Подключитесь заново.</source>
        <translation>The connection to the server is lost: the boxes do not show what the server holds and take no clicks. Connect again.</translation>
    </message>
    <message>
        <source>Чтение прав доступа...</source>
        <translation>Reading the privileges...</translation>
    </message>
    <message>
        <source>Соединение с базой пользователей...</source>
        <translation>Connecting to the user database...</translation>
    </message>
    <message>
        <source>Внимание! Вы выбрали логин, совпадающий с заданным при подключении к базе данных. Снимая права доступа вы не сможете установить их обратно.</source>
        <translation>Attention! You have chosen the login you connected to the database with. Revoking its privileges, you will not be able to grant them back.</translation>
    </message>
    <message>
        <source>Отправлено операторов</source>
        <translation>Statements sent</translation>
    </message>
    <message>
        <source>Получатели прав на объект...	Enter</source>
        <translation>Grantees of the object...	Enter</translation>
    </message>
    <message>
        <source>
Кто имеет права на объект: Enter или правая кнопка мыши</source>
        <translation>
Who holds rights on it: Enter or the right mouse button</translation>
    </message>
    <message>
        <source>Список получателей прав на объект доступен при подключении к базе данных Firebird 3 или новее.</source>
        <translation>The grantees of an object can be listed on a Firebird 3 or later database only.</translation>
    </message>
    <message>
        <source>Сохранить права базы данных</source>
        <translation>Save the rights of the database</translation>
    </message>
    <message>
        <source>Сценарий SQL (*.sql)</source>
        <translation>SQL script (*.sql)</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл %1: %2</source>
        <translation>The file %1 could not be saved: %2</translation>
    </message>
    <message>
        <source>Остановить: оператор, ожидающий ответа, отменяется, следующие не отправляются</source>
        <translation>Stop: the statement awaiting an answer is cancelled, the rest are not sent</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoMessage</name>
    <message>
        <source>Инициализация...</source>
        <translation>Starting...</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoObjectGrantees</name>
    <message>
        <source>Получатели прав на объект</source>
        <translation>Grantees of an object</translation>
    </message>
    <message>
        <source>Права на %1 (%2)</source>
        <translation>Rights on %1 (%2)</translation>
    </message>
    <message>
        <source>Добавить получателя прав:</source>
        <translation>Add a grantee:</translation>
    </message>
    <message>
        <source>имя</source>
        <translation>name</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Получатели прав</source>
        <translation>Grantees</translation>
    </message>
</context>
<context>
    <name>kestrel::ui::TfoServerStopped</name>
    <message>
        <source>Сервер остановил базу данных</source>
        <translation>The server stopped the database</translation>
    </message>
    <message>
        <source>Неподтверждённых операторов не было.</source>
        <translation>There were no uncommitted statements.</translation>
    </message>
    <message>
        <source>Отменены сервером, не сохранены операторы (%1):</source>
        <translation>Rolled back by the server, statements not saved (%1):</translation>
    </message>
    <message>
        <source>Сохранить как сценарий...</source>
        <translation>Save as script...</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Сохранить операторы</source>
        <translation>Save statements</translation>
    </message>
    <message>
        <source>Сценарий SQL (*.sql)</source>
        <translation>SQL script (*.sql)</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
</context>
</TS>
