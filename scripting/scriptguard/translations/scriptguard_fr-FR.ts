<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>Ouvrir lors d'une commande bloquée</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>Défilement automatique</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;En savoir plus&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>Tout copier dans le presse-papiers</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>Effacer les messages</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>Messages de sécurité</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>ExécutionSécuriséeDesScripts</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>Ouvre la boîte de dialogue des préférences de sécurité.</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>Indique si une partie de l'exécution sécurisée des scripts de scène est activée.</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>Activée :</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>Désactivée :</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>Indique le nombre de notifications de sécurité de la scène actuelle, dont les commandes bloquées et les mises à jour disponibles.</translation>
    </message>
</context>
</TS>
