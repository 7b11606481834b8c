<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Options d'export Alembic</translation>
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
        <translation>Données exportées</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>Système de coordonnées</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>Exporter la géométrie masquée</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>Échantillons par image :</translation>
    </message>
</context>
</TS>
