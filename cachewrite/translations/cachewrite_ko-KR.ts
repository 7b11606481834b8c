<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Alembic 내보내기 옵션</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>애니메이션</translation>
    </message>
    <message>
        <source>Export Data</source>
        <translation>내보낼 데이터</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>형식</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>좌표계</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>숨겨진 지오메트리 내보내기</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>프레임당 샘플:</translation>
    </message>
</context>
</TS>
