<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Alembic-Exportoptionen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Export Data</source>
        <translation>Exportdaten</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>Koordinatensystem</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>Verborgene Geometrie exportieren</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>Samples pro Frame:</translation>
    </message>
</context>
</TS>
