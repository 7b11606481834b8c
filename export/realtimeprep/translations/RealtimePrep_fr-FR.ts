<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>Matériaux d'enveloppe</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>Utiliser les clips d'animation</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>Exporter :</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>Matériaux précalculés</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>Matériaux d'origine</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>Visionneuse :</translation>
    </message>
</context>
</TS>
