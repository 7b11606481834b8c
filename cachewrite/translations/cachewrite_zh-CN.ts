<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Alembic 导出选项</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>动画</translation>
    </message>
    <message>
        <source>Export Data</source>
        <translation>导出数据</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>导出隐藏的几何体</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>每帧采样数:</translation>
    </message>
</context>
</TS>
