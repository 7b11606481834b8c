<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>Aucune map</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>Cliquez pour choisir une map (ou déposez une map).</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>Aucun matériau</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>Cliquez pour choisir un matériau (ou déposez un matériau).</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>Coller (copie)</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>Coller (instance)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
</TS>
