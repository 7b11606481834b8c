<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>Nenhum mapa</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>Clique para escolher um mapa (ou solte um mapa).</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>Nenhum material</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>Clique para escolher um material (ou solte um material).</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>Colar (cópia)</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>Colar (instância)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
</context>
</TS>
