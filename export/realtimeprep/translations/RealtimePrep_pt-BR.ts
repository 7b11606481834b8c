<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Saída</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animação</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>Materiais de casca</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>Usar clipes de animação</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>Exportar:</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>Materiais pré-calculados</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>Materiais originais</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Configurações avançadas</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>Visualizador:</translation>
    </message>
</context>
</TS>
