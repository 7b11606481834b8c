<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>Bei blockierten Befehlen öffnen</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>Automatisch scrollen</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Weitere Informationen&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>Alles in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>Meldungen löschen</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>Sicherheitsmeldungen</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>SichereSkriptausführung</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>Öffnet den Dialog der Sicherheitseinstellungen.</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>Zeigt an, ob ein Teil der sicheren Ausführung von Szenenskripten aktiviert ist.</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>Aktiviert:</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>Deaktiviert:</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>Zeigt die Anzahl der Sicherheitsmeldungen der aktuellen Szene an. Dazu gehören blockierte Befehle und verfügbare Aktualisierungen.</translation>
    </message>
</context>
</TS>
