<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>Installationsprogramm öffnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>Installieren Sie die benötigte Komponente mit dem Zarn-Installationsprogramm.</translation>
    </message>
</context>
</TS>
