<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>Não exibir esta mensagem</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>Abrir instalador</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>Instale o componente necessário usando o instalador do Zarn.</translation>
    </message>
</context>
</TS>
