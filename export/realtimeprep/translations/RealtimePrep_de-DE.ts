<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>Hüllenmaterialien</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>Animationsclips verwenden</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>Exportieren:</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>Gebackene Materialien</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>Originalmaterialien</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Erweiterte Einstellungen</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>Betrachter:</translation>
    </message>
</context>
</TS>
