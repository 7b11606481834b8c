<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>QVXCommuChannel</name>
    <message>
        <source>glTF export</source>
        <translation>Exportação de glTF</translation>
    </message>
</context>
</TS>
