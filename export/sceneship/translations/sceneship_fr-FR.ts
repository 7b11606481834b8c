<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QVXCommuChannel</name>
    <message>
        <source>glTF export</source>
        <translation>Exportation au format glTF</translation>
    </message>
</context>
</TS>
