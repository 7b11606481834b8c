<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Opções de exportação Alembic</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animação</translation>
    </message>
    <message>
        <source>Export Data</source>
        <translation>Dados exportados</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>Sistema de coordenadas</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>Exportar geometria oculta</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>Amostras por quadro:</translation>
    </message>
</context>
</TS>
