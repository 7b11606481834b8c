<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>无贴图</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>单击以选择贴图（或拖放贴图）。</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>无材质</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>单击以选择材质（或拖放材质）。</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>粘贴（复制）</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>粘贴（实例）</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
</TS>
