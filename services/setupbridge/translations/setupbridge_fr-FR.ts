<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>Ne plus afficher ce message</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>Ouvrir le programme d'installation</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>Installez le composant requis à l'aide du programme d'installation de Zarn.</translation>
    </message>
</context>
</TS>
