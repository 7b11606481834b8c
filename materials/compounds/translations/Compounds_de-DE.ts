<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>Keine Map</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>Klicken, um eine Map zu wählen (oder eine Map ablegen).</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>Kein Material</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>Klicken, um ein Material zu wählen (oder ein Material ablegen).</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>Einfügen (Kopie)</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>Einfügen (Instanz)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
</context>
</TS>
